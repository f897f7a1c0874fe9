# Assembles one archive to hand out (cmake -P): the program folder NOME with the executable EXE,
# an empty image/ folder and README.txt from LEIA, packed into SAIDA (FORMATO zip or gnutar,
# gzip-compressed). A temporary file is renamed over SAIDA, so a broken run leaves no archive.
set(pasta ${TRABALHO}/${NOME})
file(REMOVE_RECURSE ${TRABALHO})
file(MAKE_DIRECTORY ${pasta}/image)
file(COPY ${EXE} DESTINATION ${pasta} FILE_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(exe_nome ${EXE} NAME)
if(STRIP)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${pasta}/${exe_nome} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "strip failed on ${pasta}/${exe_nome}")
    endif()
endif()
if(FORMATO STREQUAL "zip")
    configure_file(${LEIA} ${pasta}/README.txt @ONLY NEWLINE_STYLE CRLF)
    set(modo cf)
else()
    configure_file(${LEIA} ${pasta}/README.txt @ONLY NEWLINE_STYLE UNIX)
    set(modo czf)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${modo} ${SAIDA}.tmp --format=${FORMATO}
        "--mtime=${DATA} 00:00:00 UTC" ${NOME}
    WORKING_DIRECTORY ${TRABALHO} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not pack ${SAIDA}")
endif()
file(RENAME ${SAIDA}.tmp ${SAIDA})
