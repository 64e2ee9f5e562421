# The Windows program's folder, as the installer and the zip carry it: the
# program, the Qt libraries and plugins it loads, the compiler's run-time
# libraries, SQLite (loaded when progress is first used), Qt's Chinese texts,
# and qt.conf, which tells Qt where in the folder its parts are.

# Qt for Windows: its libraries, and its prefix.
get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin "${qt_core}" DIRECTORY)
get_filename_component(qt_prefix "${qt_bin}" DIRECTORY)

install(TARGETS brevandil RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION plugins/styles)

# The compiler's own libraries, where it says they are.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        set(path /usr/${MINGW_TRIPLE}/lib/${runtime})
    endif()
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler's ${runtime} was not found")
    endif()
    get_filename_component(path "${path}" REALPATH)
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND BREVANDIL_RUNTIME_DIRS ${folder})
    install(FILES ${path} DESTINATION .)
endforeach()
list(REMOVE_DUPLICATES BREVANDIL_RUNTIME_DIRS)

find_file(SQLITE3_DLL sqlite3.dll PATH_SUFFIXES bin REQUIRED)
install(FILES ${SQLITE3_DLL} DESTINATION .)

# Qt's texts in Chinese (Debian's, put beside the Windows Qt by build.sh).
install(FILES ${qt_prefix}/translations/qtbase_zh_CN.qm DESTINATION translations)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deploy/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/deploy/qt.conf DESTINATION .)

# Where Wine finds the libraries when the tests run from the build tree.
get_filename_component(sqlite_bin "${SQLITE3_DLL}" DIRECTORY)
set(BREVANDIL_WINE_DLL_PATH ${qt_bin} ${sqlite_bin} ${BREVANDIL_RUNTIME_DIRS})
# ...and the programs of the build tree find Qt's plugins and texts in its
# prefix (Qt, loaded from beside them, would look for them beside itself).
file(RELATIVE_PATH qt_prefix_from_here ${CMAKE_BINARY_DIR} ${qt_prefix})
file(WRITE ${CMAKE_BINARY_DIR}/qt.conf "[Paths]\nPrefix = ${qt_prefix_from_here}\n")

# The tests run under Wine, in a prefix of the build tree's own, made on first
# use; brevandil.sh removes it before each run of the suite.
string(REPLACE ";" ":" wine_dll_path "${BREVANDIL_WINE_DLL_PATH}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/windows/wine-run.sh --prefix ${CMAKE_BINARY_DIR}/wine
    --dlls ${wine_dll_path})
