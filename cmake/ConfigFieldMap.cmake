# Writes what other languages need of the configuration's field tables (config/ConfigFields.h):
#   cmake -DTABLE=config/ConfigFields.h -DOUTPUT=page-fields.js -DFORMAT=page -P ConfigFieldMap.cmake
#       the editor page's map of the global settings it edits (the rows with a PAGE column);
#   cmake -DTABLE=... -DOUTPUT=keys.dict -DFORMAT=dict -P ConfigFieldMap.cmake
#       every key of every table as a libFuzzer dictionary entry.
# The C++ side needs no such step: the preprocessor expands the same rows. Each row stands on
# one line of its own, which is what this script reads.
cmake_minimum_required(VERSION 3.22)

# The rows end in line continuations, whose backslashes would escape CMake's list separators.
file(READ "${TABLE}" content)
string(REPLACE "\\" "" content "${content}")
string(REGEX MATCHALL "\n *(FIELD|LIST)\\([^\n]*" rows "${content}")
if(NOT rows)
    message(FATAL_ERROR "${TABLE}: no FIELD or LIST rows found")
endif()

function(page_kind rule out)
    if(rule STREQUAL "Flag")
        set(${out} "bool" PARENT_SCOPE)
    elseif(rule STREQUAL "Text")
        set(${out} "text" PARENT_SCOPE)
    elseif(rule STREQUAL "Named")
        set(${out} "name" PARENT_SCOPE)
    else()
        set(${out} "int" PARENT_SCOPE)
    endif()
endfunction()

if(FORMAT STREQUAL "dict")
    set(text "# Every key of the configuration's field tables, from ${TABLE}.\n")
    set(seen "")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^\n *(FIELD|LIST)\\(([A-Za-z0-9_]+)," found "${row}")
        if(NOT found)
            message(FATAL_ERROR "${TABLE}: unreadable row: ${row}")
        endif()
        if(NOT CMAKE_MATCH_2 IN_LIST seen)
            list(APPEND seen "${CMAKE_MATCH_2}")
            string(APPEND text "\"\\\"${CMAKE_MATCH_2}\\\"\"\n")
        endif()
    endforeach()
elseif(FORMAT STREQUAL "page")
    set(text "/* Generated at build time from config/ConfigFields.h (cmake/ConfigFieldMap.cmake):
   the global settings of the configuration document as the page's form holds them, one
   per table row with a PAGE column, in the document's order.
   [form field, document key, kind, page default, when a received document lacks the key:
   'keep' the field or 'reset' it to the page default] */
const CONFIG_DOC_FIELDS = [\n")
    set(separator "")
    foreach(row IN LISTS rows)
        if(NOT row MATCHES "PAGE\\(")
            continue()
        endif()
        if(NOT row MATCHES "^\n *FIELD\\(([A-Za-z0-9_]+), *[A-Za-z0-9_:]+, *([A-Za-z]+),.*PAGE\\(([A-Za-z0-9_]+), *([^,]+), *(keep|reset)\\)")
            message(FATAL_ERROR "${TABLE}: unreadable page row: ${row}")
        endif()
        set(key "${CMAKE_MATCH_1}")
        set(rule "${CMAKE_MATCH_2}")
        set(field "${CMAKE_MATCH_3}")
        set(default "${CMAKE_MATCH_4}")
        set(missing "${CMAKE_MATCH_5}")
        page_kind("${rule}" kind)
        string(APPEND text "${separator}  ['${field}', '${key}', '${kind}', ${default}, '${missing}']")
        set(separator ",\n")
    endforeach()
    string(APPEND text "\n];\n")
else()
    message(FATAL_ERROR "FORMAT must be page or dict")
endif()

# Written only when it changes, so an unchanged table does not reassemble the page.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
