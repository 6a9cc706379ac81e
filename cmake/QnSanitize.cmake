# Sanitizer builds, each in its own folder (scripts/test --sanitize=..., scripts/fuzz):
#   address  AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer)
#   thread   ThreadSanitizer
#   fuzz     address and undefined, with libFuzzer's coverage; tests/fuzz links
#            its targets against libFuzzer (clang only)
set(QN_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or fuzz (empty: none)")
set_property(CACHE QN_SANITIZE PROPERTY STRINGS "" address thread fuzz)

set(qn_flags)
if(QN_SANITIZE STREQUAL "")
  # A plain build, optimised for size: the program sits idle in the tray most
  # of its life, and its code at -O2 was a megabyte more of resident memory
  # (the kernel maps whole runs of a library around every page touched).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG")
  endif()
elseif(QN_SANITIZE STREQUAL "address")
  set(qn_flags -fsanitize=address,undefined)
elseif(QN_SANITIZE STREQUAL "thread")
  set(qn_flags -fsanitize=thread)
elseif(QN_SANITIZE STREQUAL "fuzz")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QN_SANITIZE=fuzz needs clang (libFuzzer)")
  endif()
  set(qn_flags -fsanitize=address,undefined,fuzzer-no-link)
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
# AddressSanitizer anyway.
set(QN_SUITE_ONLY OFF)
if(QN_SANITIZE STREQUAL "address" OR QN_SANITIZE STREQUAL "thread")
  set(QN_SUITE_ONLY ON)
endif()
