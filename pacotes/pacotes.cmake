# What is handed out, made by every build (scripts/pacotes.sh gathers the release ones):
#   pacote/zelvik-<version>-linux-<arch>.tar.gz or pacote/zelvik-<version>-windows-<arch>.zip,
#   the program folder (the executable, an empty image/ folder, README.txt);
#   on Linux also instalacao/, the files scripts/install.sh puts under ~/.local/share beside the
#   program folder: the launcher (without its Exec line, which depends on where the program
#   goes), the AppStream metadata and the hicolor icons.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZELVIK_APP "Zelvik")
set(ZELVIK_ID "example.zelvik.Zelvik")
set(ZELVIK_SITE "https://zelvik.example/")
set(zelvik_pacotes ${CMAKE_CURRENT_LIST_DIR})
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" zelvik_arq)
if(zelvik_arq STREQUAL "amd64")
    set(zelvik_arq x86_64)
endif()

if(WIN32)
    set(zelvik_sistema windows)
    set(zelvik_formato zip)
    set(zelvik_extensao zip)
else()
    set(zelvik_sistema linux)
    set(zelvik_formato gnutar)
    set(zelvik_extensao tar.gz)
endif()
set(ZELVIK_PACOTE
    ${CMAKE_BINARY_DIR}/pacote/zelvik-${PROJECT_VERSION}-${zelvik_sistema}-${zelvik_arq}.${zelvik_extensao})
add_custom_command(OUTPUT ${ZELVIK_PACOTE}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:zelvik> -DNOME=zelvik-${PROJECT_VERSION}
            -DTRABALHO=${CMAKE_BINARY_DIR}/pacote/pasta -DSAIDA=${ZELVIK_PACOTE}
            -DFORMATO=${zelvik_formato} -DLEIA=${zelvik_pacotes}/${zelvik_sistema}/README.txt.in
            -DSTRIP=${CMAKE_STRIP} -DPROJECT_VERSION=${PROJECT_VERSION} -DDATA=${ZELVIK_DATA_VERSAO}
            -P ${zelvik_pacotes}/montar.cmake
    DEPENDS zelvik ${zelvik_pacotes}/montar.cmake ${zelvik_pacotes}/${zelvik_sistema}/README.txt.in
    COMMENT "Packing ${ZELVIK_PACOTE}"
    VERBATIM)
add_custom_target(zelvik_pacote ALL DEPENDS ${ZELVIK_PACOTE})

if(NOT WIN32)
    set(zelvik_instalacao ${CMAKE_BINARY_DIR}/instalacao)
    configure_file(${zelvik_pacotes}/linux/zelvik.desktop.in
        ${zelvik_instalacao}/applications/${ZELVIK_ID}.desktop @ONLY)
    configure_file(${zelvik_pacotes}/linux/metainfo.xml.in
        ${zelvik_instalacao}/metainfo/${ZELVIK_ID}.metainfo.xml @ONLY)
    set(zelvik_icones)
    foreach(lado 16 24 32 48 64 128 256)
        list(APPEND zelvik_icones
            ${zelvik_instalacao}/icons/hicolor/${lado}x${lado}/apps/${ZELVIK_ID}.png)
    endforeach()
    add_custom_command(OUTPUT ${zelvik_icones}
        COMMAND ${Python3_EXECUTABLE} ${zelvik_pacotes}/gerar_icones.py
                ${CMAKE_SOURCE_DIR}/assets/icone_app.png ${zelvik_instalacao}/icons/hicolor
                ${ZELVIK_ID}
        DEPENDS ${CMAKE_SOURCE_DIR}/assets/icone_app.png ${zelvik_pacotes}/gerar_icones.py
                ${CMAKE_SOURCE_DIR}/src/platform/win32/recursos/gerar_ico.py
        COMMENT "Rendering the launcher's icons"
        VERBATIM)
    add_custom_target(zelvik_instalacao ALL DEPENDS zelvik ${zelvik_icones})
endif()
