# tovrane_delay_library(<dll> <function> <argument bytes> ...): a target,
# <dll>_delay, to link in place of <dll>: it loads <dll> at the first call of
# one of the listed functions instead of at the program's start. The argument
# bytes give the stdcall names of the 32-bit build. A function used from <dll>
# but not listed fails to link.
function(tovrane_delay_library dll)
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  set(keep)
  set(entries ${ARGN})
  while(entries)
    list(POP_FRONT entries name bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(APPEND def "${name}@${bytes}\n")
      list(APPEND keep "LINKER:-u,_${name}@${bytes}")
    else()
      string(APPEND def "${name}\n")
      list(APPEND keep "LINKER:-u,${name}")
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
  add_library(${dll}_delay INTERFACE)
  target_link_libraries(${dll}_delay INTERFACE ${lib})
  # A delay-load entry starts out pointing at the function's call stub, which
  # the 32-bit linker drops unless the function is asked for by its own name.
  target_link_options(${dll}_delay INTERFACE ${keep})
endfunction()
