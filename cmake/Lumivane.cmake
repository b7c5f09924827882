# Conventions for modules and their tests.
#
# A module is a folder src/<name>/ whose CMakeLists.txt calls
#   lumivane_module(<name> [DEPS lv_core ...] [LIBS SQLite::SQLite3 ...])
# Every .cpp below the folder is part of it (EXCLUDE takes regexes over paths relative to the folder); headers are included from src/, as "core/base/Uuid.h".
# Its tests are tests/<name>/ calling
#   lumivane_module_tests(<name> [LIBS ...])
# which builds one executable, <name>_tests, from every .cpp below that folder.

function(lumivane_add_subdirectories parent)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/${parent} ${PROJECT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    if(EXISTS ${PROJECT_SOURCE_DIR}/${parent}/${child}/CMakeLists.txt)
      add_subdirectory(${parent}/${child})
    endif()
  endforeach()
endfunction()

function(lumivane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  # Paths relative to the module, so EXCLUDE patterns never match the folder the checkout lives in.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    # A module of headers alone.
    add_library(lv_${name} INTERFACE)
    target_include_directories(lv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(lv_${name} INTERFACE ${ARG_DEPS} ${ARG_LIBS} Threads::Threads)
    return()
  endif()
  add_library(lv_${name} STATIC ${sources})
  target_include_directories(lv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lv_${name} PUBLIC ${ARG_DEPS} ${ARG_LIBS} Threads::Threads)
endfunction()

function(lumivane_module_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE lv_${name} lv_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
