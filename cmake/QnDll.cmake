# A stand-in library keeps the exact file name the program looks for (QnWLAPI.dll, ...).
function(qn_add_dll target filename)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${filename}" SUFFIX ""
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()
