-- The central archive's roles and database; run once by a superuser of the server
-- (psql -f docs/archive-roles.sql). Give each role its password afterwards with \password;
-- the PCs read theirs from ~/.pgpass, never from local.ini or the command line.
--   varnex_owner   owns the schema: vrx archive --init creates and migrates it
--   varnex_writer  the PCs: may read and add, never change or delete readings or downloads
--   varnex_reader  dashboards: may only read
CREATE ROLE varnex_owner LOGIN;
CREATE ROLE varnex_writer LOGIN;
CREATE ROLE varnex_reader LOGIN;
CREATE DATABASE varnex OWNER varnex_owner ENCODING 'UTF8' TEMPLATE template0;
REVOKE ALL ON DATABASE varnex FROM PUBLIC;
GRANT CONNECT, TEMPORARY ON DATABASE varnex TO varnex_writer;
GRANT CONNECT ON DATABASE varnex TO varnex_reader;
