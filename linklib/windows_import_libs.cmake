# After relvo7link.dll is linked: writes relvo7link.def (LIBRARY line and the
# exported names) and the import libraries from the linker's own export list.
#   cmake -DDECORATED=ld.def -DDEF=out.def -DLIB=relvo7link.lib [-DIMPLIB=relvo7link.dll.a]
#         -DDLLTOOL=llvm-dlltool -DMACHINE=i386|i386:x86-64 -P windows_import_libs.cmake
# On x86 the functions are __stdcall: the DLL exports "COM_Open", a caller
# refers to "_COM_Open@4". The import libraries are made from the decorated
# names with --kill-at, which joins the two; IMPLIB replaces the linker's own
# import library, whose symbols lack the "@n".
file(STRINGS ${DECORATED} lines)
set(exported "LIBRARY relvo7link.dll\nEXPORTS\n")
set(decorated "${exported}")
foreach(line IN LISTS lines)
  # "    COM_Open = COM_Open@4 @1", "    COM_Open @1" or "    dll_nVerDll @14 DATA"
  if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)( = ([A-Za-z0-9_@]+))? @[0-9]+( DATA)?")
    set(name ${CMAKE_MATCH_1})
    set(symbol ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_3)
      set(symbol ${CMAKE_MATCH_3})
    endif()
    string(APPEND exported "    ${name}${CMAKE_MATCH_4}\n")
    string(APPEND decorated "    ${symbol}${CMAKE_MATCH_4}\n")
  endif()
endforeach()
file(WRITE ${DEF} "${exported}")
set(input ${DECORATED}.dlltool)
file(WRITE ${input} "${decorated}")
foreach(out IN ITEMS ${LIB} ${IMPLIB})
  execute_process(COMMAND ${DLLTOOL} -m ${MACHINE} -k -d ${input} -D relvo7link.dll -l ${out}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} could not make ${out}")
  endif()
endforeach()
