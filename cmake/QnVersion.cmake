# Version records of our binaries.
#
# Linux files carry no version resource. Ours carry the ELF package-metadata
# note instead (the systemd "ELF package metadata" convention, readable with
# `readelf --notes FILE`): a note section ".note.package" whose note is named
# "FDO", has type 0xcafe1a7e and holds a zero-terminated JSON object, here
#   {"type":"build","name":"QnUI","version":"1.0.0.0"}
# The "version" member is read as up to four dot-separated numbers from 0 to
# 65535, the file version of the About window. The program, every .dll
# stand-in and the simulated driver file use this one convention.

set(QN_VERSION_DIR ${CMAKE_CURRENT_LIST_DIR})

# qn_add_version(<target> <name> <version>): compiles the note into <target>.
function(qn_add_version target name version)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "qn_add_version(${target}): '${version}' is no a.b.c.d version")
  endif()
  set(QN_NOTE_NAME "${name}")
  set(QN_NOTE_VERSION "${version}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  configure_file(${QN_VERSION_DIR}/QnVersionNote.c.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# qn_add_driver_file(<target> <file name> <version>): the simulated adapter's
# driver file, a small ELF object with only its version note, in the system
# folder of the program's folder (build/bin/system).
function(qn_add_driver_file target filename version)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_driver.c)
  file(CONFIGURE OUTPUT ${stub} CONTENT "/* The simulated driver: nothing but its version. */\n")
  add_library(${target} SHARED ${stub})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${filename}" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QN_BIN_DIR}/system
    C_VISIBILITY_PRESET hidden)
  qn_add_version(${target} "${filename}" "${version}")
endfunction()
