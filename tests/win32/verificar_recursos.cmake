# Checks a PE file's resources as objdump shows them: a .rsrc section whose directory holds an
# icon group of seven icons, a version resource and an application manifest.
execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE secoes RESULT_VARIABLE rc1)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE saida RESULT_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
if(NOT secoes MATCHES "[ \t]\\.rsrc[ \t]")
    message(FATAL_ERROR "${EXE} has no .rsrc section")
endif()
string(FIND "${saida}" "The .rsrc Resource Directory section:" inicio)
if(inicio LESS 0)
    message(FATAL_ERROR "${EXE} has no resource directory")
endif()
string(SUBSTRING "${saida}" ${inicio} -1 dir)
# Type entries sit at the first indent level; names under each type one level deeper.
string(REGEX MATCHALL "\n[0-9a-f]+   Entry: ID: 0x0000[0-9a-f][0-9a-f]" tipos "${dir}")
string(REGEX REPLACE "\n[0-9a-f]+   Entry: ID: 0x0000" "" tipos "${tipos}")
foreach(t 03 0e 10 18) # RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST
    list(FIND tipos ${t} achado)
    if(achado LESS 0)
        message(FATAL_ERROR "${EXE}: no resource of type 0x${t} (types: ${tipos})")
    endif()
endforeach()
# The icon type's name table lists its seven sizes.
if(NOT dir MATCHES "Entry: ID: 0x000003, Value: 0x[0-9a-f]+\n[0-9a-f]+    Name Table: [^\n]*IDs: 7\n")
    message(FATAL_ERROR "${EXE}: the icon type does not hold seven icons")
endif()
message(STATUS "${EXE}: resource types ${tipos}")
