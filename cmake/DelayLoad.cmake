# Delay-loaded system DLLs (Windows build). A DLL that the program needs
# only after its window shows (common controls and dialogs, sockets, the
# Internet functions, the mixer, OLE automation, TransparentBlt) is loaded at
# its first call rather than while the process starts, where loading it and
# running its start-up code would delay the window.
#
# tarvel::delay_<name> links such a DLL: its delay-import library is made at
# configure time from the toolchain's own import library (every function
# with a call thunk goes into a module definition, from which dlltool writes
# the library), and mingw-w64's delayimp brings the loader.
#
# A DLL whose window classes a program creates by name must be loaded before
# those windows are made: the common controls by InitCommonControlsEx.

function(tarvel_delay_load name)
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  set(def ${dir}/${name}.def)
  set(lib ${dir}/lib${name}_delay.a)
  find_file(import_${name} lib${name}.a PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH REQUIRED)
  if(NOT EXISTS ${lib} OR ${import_${name}} IS_NEWER_THAN ${lib})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CMAKE_NM} -g ${import_${name}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # The DLL's functions: an import entry "I __imp_name" with a call thunk
    # "T name" (data exports have no thunk; other "T" symbols are the
    # library's own code).
    string(REGEX MATCHALL "[\n ]I __imp_[A-Za-z_][A-Za-z0-9_@]*" entries "\n${symbols}")
    set(exports "")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^[\n ]I __imp_" "" entry "${entry}")
      string(FIND "${symbols}" " T ${entry}\n" thunk)
      if(NOT thunk EQUAL -1)
        list(APPEND exports "${entry}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES exports)
    list(JOIN exports "\n  " lines)
    file(WRITE ${def} "LIBRARY ${name}.dll\nEXPORTS\n  ${lines}\n")
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib ${lib}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(tarvel::delay_${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(tarvel::delay_${name} INTERFACE ${lib} delayimp)
endfunction()

if(TARVEL_WINDOWS)
  foreach(name comctl32 comdlg32 msimg32 oleaut32 wininet winmm ws2_32)
    tarvel_delay_load(${name})
  endforeach()
endif()
