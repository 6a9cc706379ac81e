# Fuzz targets of the parsers of outside input (tests/fuzz).
#
#   qn_add_fuzz_target(<name> SOURCES <files> LIBS <libraries>)
#
# <files> define LLVMFuzzerTestOneInput (and, when needed,
# LLVMFuzzerInitialize); tests/fuzz/seeds/<name>/ holds the target's seed
# inputs, and every input that ever made it fail.
#
# In the address build with clang (build-asan, which scripts/fuzz builds the
# target fuzz-targets in) the target is linked with libFuzzer, left out of
# the default build and listed in fuzz/targets.txt of the build folder. In
# the plain build it is linked with a small driver that runs it over its seed
# folder, as the test Fuzz.<name>.
set(QN_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz)

function(qn_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  set(seeds ${QN_FUZZ_DIR}/seeds/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "qn_add_fuzz_target(${name}): no seed folder ${seeds}")
  endif()
  if(QN_FUZZ)
    add_executable(${target} EXCLUDE_FROM_ALL ${F_SOURCES})
  else()
    add_executable(${target} ${F_SOURCES})
  endif()
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(QN_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY QN_FUZZ_TARGETS "${name} $<TARGET_FILE:${target}> ${seeds}")
    add_dependencies(fuzz-targets ${target})
  else()
    # The driver is the same for every target: compiled once.
    if(NOT TARGET qnfuzzreplay)
      add_library(qnfuzzreplay OBJECT ${QN_FUZZ_DIR}/Replay.cpp)
    endif()
    target_link_libraries(${target} PRIVATE qnfuzzreplay)
    qn_expect_file(${target})
    add_test(NAME Fuzz.${name} COMMAND ${target} ${seeds})
    set_tests_properties(Fuzz.${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "${QN_TEST_NO_DISPLAY}")
  endif()
endfunction()

# The list scripts/fuzz reads: one "name program seed-folder" line per target.
function(qn_write_fuzz_targets)
  get_property(targets GLOBAL PROPERTY QN_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt CONTENT "${text}\n")
endfunction()

if(QN_FUZZ)
  add_custom_target(fuzz-targets)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qn_write_fuzz_targets)
endif()
