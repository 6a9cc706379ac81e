include(${CMAKE_CURRENT_LIST_DIR}/QnVersion.cmake)

# The version the simulated maker's libraries and driver report of themselves.
set(QN_STANDIN_VERSION 2.4.0.0)
set(QN_SIM_DRIVER_VERSION 5.1.2.0)

# A stand-in library keeps the exact file name the program looks for (QnWLAPI.dll, ...).
function(qn_add_dll target filename)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${filename}" SUFFIX ""
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  qn_add_version(${target} "${filename}" "${QN_STANDIN_VERSION}")
endfunction()
