-- What the writer and the reader may do in the archive; run by varnex_owner in the database
-- varnex after vrx archive --init (psql -U varnex_owner -d varnex -f docs/archive-grants.sql).
-- Tables a later migration adds get the same rights by the default privileges.
GRANT USAGE ON SCHEMA public TO varnex_writer, varnex_reader;
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO varnex_writer;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO varnex_writer;
-- A logger's model and firmware text follow its newest download; nothing else is ever changed.
GRANT UPDATE (model, firmware) ON loggers TO varnex_writer;
-- A logger renamed through the program takes its new identifier by the schema's function only.
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO varnex_writer;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO varnex_reader;
ALTER DEFAULT PRIVILEGES FOR ROLE varnex_owner IN SCHEMA public
    GRANT SELECT, INSERT ON TABLES TO varnex_writer;
ALTER DEFAULT PRIVILEGES FOR ROLE varnex_owner IN SCHEMA public
    GRANT USAGE ON SEQUENCES TO varnex_writer;
ALTER DEFAULT PRIVILEGES FOR ROLE varnex_owner IN SCHEMA public
    GRANT SELECT ON TABLES TO varnex_reader;
ALTER DEFAULT PRIVILEGES FOR ROLE varnex_owner IN SCHEMA public
    GRANT EXECUTE ON FUNCTIONS TO varnex_writer;
