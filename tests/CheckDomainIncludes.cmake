# Fails when a file of the domain includes a window header: anything of ui/, link/ or
# platform/ (except the plain ini reader and the reply parser), or a Qt header.
#   cmake -DSOURCE_DIR=<repo>/src -P CheckDomainIncludes.cmake
file(GLOB_RECURSE domain_files
  ${SOURCE_DIR}/devices/* ${SOURCE_DIR}/measure/* ${SOURCE_DIR}/files/* ${SOURCE_DIR}/time/*
  ${SOURCE_DIR}/archive/*)
list(APPEND domain_files
  ${SOURCE_DIR}/core/DomainEvents.h ${SOURCE_DIR}/core/DomainEvents.cpp
  ${SOURCE_DIR}/locale/Catalogue.h ${SOURCE_DIR}/locale/Catalogue.cpp
  ${SOURCE_DIR}/link/ReplyParser.h ${SOURCE_DIR}/link/ReplyParser.cpp)
set(found "")
foreach(f ${domain_files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "[\"<](ui|link|platform)/" AND NOT line MATCHES "\"(platform/Ini|link/ReplyParser)\\.h\"")
      string(APPEND found "${f}: ${line}\n")
    elseif(line MATCHES "<Q[A-Za-z]*>" OR line MATCHES "<Qt")
      string(APPEND found "${f}: ${line}\n")
    elseif(line MATCHES "\"core/" AND NOT line MATCHES "\"core/DomainEvents\\.h\"")
      string(APPEND found "${f}: ${line}\n")
    endif()
  endforeach()
endforeach()
# The link is no window either: nothing of ui/ (panel ids included) and not the window's state.
file(GLOB link_files ${SOURCE_DIR}/link/*)
foreach(f ${link_files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "[\"<]ui/" OR line MATCHES "\"core/Vrx\\.h\"")
      string(APPEND found "${f}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The domain or the link includes window headers:\n${found}")
endif()
list(LENGTH domain_files n)
message(STATUS "${n} domain files include no window header")
