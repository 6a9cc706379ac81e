# Sanitizer builds, each in its own folder (scripts/test --sanitize=...):
#   address  AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer);
#            with clang also libFuzzer's coverage, and tests/fuzz links its
#            targets against libFuzzer (scripts/fuzz)
#   thread   ThreadSanitizer
set(QN_SANITIZE "" CACHE STRING "Sanitizer build: address or thread (empty: none)")
set_property(CACHE QN_SANITIZE PROPERTY STRINGS "" address thread)

# How much debug information a plain build carries: full, or lines (functions
# and lines, as the sanitizer builds have). CI, whose builds nobody steps
# through, asks for lines (scripts/build reads QN_DEBUG_INFO): full
# information was a sixth of the plain build's compile time.
set(QN_DEBUG_INFO "full" CACHE STRING "Debug information of a plain build: full or lines")
set_property(CACHE QN_DEBUG_INFO PROPERTY STRINGS full lines)
if(NOT QN_DEBUG_INFO MATCHES "^(full|lines)$")
  message(FATAL_ERROR "QN_DEBUG_INFO: full or lines, not '${QN_DEBUG_INFO}'")
endif()

set(qn_flags)
set(QN_FUZZ OFF)
if(QN_SANITIZE STREQUAL "")
  # A plain build, optimised for size: the program sits idle in the tray most
  # of its life, and its code at -O2 was a megabyte more of resident memory
  # (the kernel maps whole runs of a library around every page touched).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(qn_debug -g)
    if(QN_DEBUG_INFO STREQUAL "lines")
      set(qn_debug -g1)
    endif()
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-Os ${qn_debug} -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-Os ${qn_debug} -DNDEBUG")
  endif()
elseif(QN_SANITIZE STREQUAL "address")
  set(qn_flags -fsanitize=address,undefined)
  # One build serves the suite and the fuzz targets: the coverage libFuzzer
  # steers by costs the suite's run little, and a build of its own compiled
  # again most of what the suite's build had just compiled.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(qn_flags -fsanitize=address,undefined,fuzzer-no-link)
    set(QN_FUZZ ON)
  endif()
elseif(QN_SANITIZE STREQUAL "thread")
  set(qn_flags -fsanitize=thread)
elseif(QN_SANITIZE STREQUAL "fuzz")
  message(FATAL_ERROR "QN_SANITIZE=fuzz is gone: the address build (build-asan) holds the fuzz targets")
else()
  message(FATAL_ERROR "QN_SANITIZE: unknown sanitizer '${QN_SANITIZE}'")
endif()

if(qn_flags)
  # An undefined behaviour stops the program like any other finding.
  if(NOT QN_SANITIZE STREQUAL "thread")
    list(APPEND qn_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${qn_flags} -fno-omit-frame-pointer)
  add_link_options(${qn_flags})
  # Reports need functions and lines only, and these builds run on small CI
  # machines without a compiler cache: full debug information and -O2 cost
  # far more compile time than they give the sanitizers.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
  endif()
endif()

# What the address and thread suites leave out: the benchmarks, and the fuzz
# targets' replays of their seeds, which scripts/fuzz runs under
# AddressSanitizer anyway (the address build has the fuzz targets themselves).
set(QN_SUITE_ONLY OFF)
if(QN_SANITIZE STREQUAL "address" OR QN_SANITIZE STREQUAL "thread")
  set(QN_SUITE_ONLY ON)
endif()
