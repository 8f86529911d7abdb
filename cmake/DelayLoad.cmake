# tovrane_delay_library(<dll> <function> <argument bytes> ...): an import
# library, lib<dll>_delay.a in the build folder, that loads <dll> at the first
# call of one of the listed functions instead of at the program's start. The
# argument bytes give the stdcall names of the 32-bit build. A function used
# from <dll> but not listed fails to link.
function(tovrane_delay_library dll)
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  set(entries ${ARGN})
  while(entries)
    list(POP_FRONT entries name bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(APPEND def "${name}@${bytes}\n")
    else()
      string(APPEND def "${name}\n")
    endif()
  endwhile()
  set(dir ${CMAKE_BINARY_DIR}/delay)
  file(CONFIGURE OUTPUT ${dir}/${dll}.def CONTENT "${def}")
  set(lib ${dir}/lib${dll}_delay.a)
  execute_process(COMMAND ${CMAKE_DLLTOOL} -k -d ${dir}/${dll}.def -y ${lib}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dlltool could not make ${lib}")
  endif()
  set(${dll}_delay ${lib} PARENT_SCOPE)
endfunction()
