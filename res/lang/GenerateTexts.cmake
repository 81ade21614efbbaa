# Turns the English catalog (en.po) into the program's table of texts: res/TextIds.h (an id for
# each entry, named after its msgctxt) and TextTable.cpp (each entry's Chinese and English
# text). Run as: cmake -DPO=en.po -DOUT=<folder> -P GenerateTexts.cmake
# It fails, and with it the build, when an entry has no id or no English text, when its English
# text holds other placeholders (%1 .. %9) than its Chinese one, when an id comes twice, or when
# one Chinese text is given two English ones.
cmake_minimum_required(VERSION 3.21)

# CMake lists are ";"-separated: a text's own ";", "[" and "]" travel as stand-ins.
file(READ "${PO}" content)
string(REPLACE ";" "@SEMICOLON@" content "${content}")
string(REPLACE "[" "@OPEN@" content "${content}")
string(REPLACE "]" "@CLOSE@" content "${content}")
string(REPLACE "\r" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(ids)
set(entries)
set(field "")
set(ctxt "")
set(id "")
set(str "")
set(have_id FALSE)
set(errors)

# The value of a quoted PO string, still in its C escapes (\" \\ \n \t), which C++ shares.
function(quoted line out)
  string(REGEX MATCH "\"(.*)\"[ \t]*$" m "${line}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(placeholders text out)
  string(REGEX MATCHALL "%[1-9]" found "${text}")
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

macro(finish_entry)
  if(have_id AND NOT id STREQUAL "")
    if(ctxt STREQUAL "")
      list(APPEND errors "the entry \"${id}\" has no msgctxt (its id)")
    elseif(NOT ctxt MATCHES "^[A-Z][A-Za-z0-9]*$")
      list(APPEND errors "the id \"${ctxt}\" is no name (letters and digits, a capital first)")
    elseif(str STREQUAL "")
      list(APPEND errors "${ctxt}: no English text")
    else()
      placeholders("${id}" p_id)
      placeholders("${str}" p_str)
      if(NOT p_id STREQUAL p_str)
        list(APPEND errors "${ctxt}: the placeholders differ (\"${p_id}\" against \"${p_str}\")")
      endif()
      if(ctxt IN_LIST ids)
        list(APPEND errors "${ctxt}: the id comes twice")
      endif()
      string(MD5 key "${id}")
      if(DEFINED seen_${key} AND NOT seen_${key} STREQUAL str)
        list(APPEND errors "${ctxt}: \"${id}\" has another English text elsewhere")
      endif()
      set(seen_${key} "${str}")
      list(APPEND ids "${ctxt}")
      string(APPEND table "    {\"${id}\", \"${str}\"},  // ${ctxt}\n")
    endif()
  endif()
  set(field "")
  set(ctxt "")
  set(id "")
  set(str "")
  set(have_id FALSE)
endmacro()

set(table "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*$" OR line MATCHES "^#")
    if(line MATCHES "^[ \t]*$")
      finish_entry()
    endif()
    continue()
  endif()
  if(line MATCHES "^msgctxt ")
    finish_entry()
    quoted("${line}" ctxt)
    set(field ctxt)
  elseif(line MATCHES "^msgid ")
    quoted("${line}" id)
    set(have_id TRUE)
    set(field id)
  elseif(line MATCHES "^msgstr ")
    quoted("${line}" str)
    set(field str)
  elseif(line MATCHES "^\"")
    quoted("${line}" more)
    if(field STREQUAL "")
      list(APPEND errors "a continued string outside an entry: ${line}")
    else()
      string(APPEND ${field} "${more}")
    endif()
  else()
    list(APPEND errors "a line that is no part of an entry: ${line}")
  endif()
endforeach()
finish_entry()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "${PO}:\n  ${text}")
endif()

list(LENGTH ids count)
set(enum "")
foreach(name IN LISTS ids)
  string(APPEND enum "  ${name},\n")
endforeach()
foreach(name enum table)
  string(REPLACE "@SEMICOLON@" ";" ${name} "${${name}}")
  string(REPLACE "@OPEN@" "[" ${name} "${${name}}")
  string(REPLACE "@CLOSE@" "]" ${name} "${${name}}")
endforeach()
file(WRITE "${OUT}/res/TextIds.h.new"
"// Made by res/lang/GenerateTexts.cmake from res/lang/en.po; edit that file, not this one.
#pragma once

namespace text {

enum class Id : int {
${enum}};
constexpr int kIdCount = ${count};

}  // namespace text
")
file(WRITE "${OUT}/TextTable.cpp.new"
"// Made by res/lang/GenerateTexts.cmake from res/lang/en.po; edit that file, not this one.
#include \"res/TextTable.h\"

namespace text {

const Entry kEntries[kIdCount] = {
${table}};

}  // namespace text
")
# Written only when they change, so that a build after an unchanged catalog compiles nothing.
foreach(f res/TextIds.h TextTable.cpp)
  file(COPY_FILE "${OUT}/${f}.new" "${OUT}/${f}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}/${f}.new")
endforeach()
