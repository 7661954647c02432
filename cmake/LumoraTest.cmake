# lumora_add_tests(LIBS <targets...>)
# Every tst_*.cpp beside the calling CMakeLists.txt becomes one QtTest executable
# linked to the given targets and registered with CTest. Each run gets a fresh,
# temporary HOME and working folder (the program creates folders under the home
# folder at start-up; a test must never touch the real one) and the offscreen
# platform plugin.
function(lumora_add_tests)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src} ${helpers})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                   ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(${name} PRIVATE
            LUMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
        add_test(NAME ${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/tools/run-in-temp-home.sh
                         $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endforeach()
endfunction()

# lumora_add_x11_tests(LIBS <targets...> [WINDOW_MANAGER <test names...>])
# As lumora_add_tests, for tests that drive the whole program the way a user does, in a real
# X display: each run gets an Xvfb server of its own (xvfb-run) and the xcb platform plugin,
# besides the fresh HOME and working folder. The server must not reset when its last client
# goes: the program's restart closes its display connection and opens a new one at once, and
# a connection made while the server resets is refused. The tests write their screenshots to the
# folder LUMORA_SCREENSHOT_DIR names, "screenshots" in the build folder beside them.
# The program draws with widgets only and never uses OpenGL, so the xcb plugin's GL integration
# is left unloaded (QT_XCB_GL_INTEGRATION=none): otherwise it loads the machine's GL driver
# (Mesa's, where installed) into the program, and the driver's own allocations, which it keeps
# until exit and unloads itself before LeakSanitizer looks, would fail the sanitizer build on
# machines that have it and not on others.
# The tests named after WINDOW_MANAGER run on a laptop-sized screen (1366 x 768) under a
# stacking window manager (openbox), as on a user's desktop; the others on a large screen
# with no window manager.
function(lumora_add_x11_tests)
    cmake_parse_arguments(ARG "" "" "LIBS;WINDOW_MANAGER" ${ARGN})
    find_program(LUMORA_XVFB_RUN xvfb-run)
    find_program(LUMORA_OPENBOX openbox)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src} ${helpers})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                   ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(${name} PRIVATE
            LUMORA_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
        if(name IN_LIST ARG_WINDOW_MANAGER)
            set(screen 1366x768x24)
            set(window_manager ${CMAKE_SOURCE_DIR}/tools/run-with-window-manager.sh)
        else()
            set(screen 1600x1000x24)
            set(window_manager)
        endif()
        if(LUMORA_XVFB_RUN AND (LUMORA_OPENBOX OR NOT window_manager))
            add_test(NAME ${name}
                     COMMAND ${LUMORA_XVFB_RUN} -a -s "-screen 0 ${screen} -noreset"
                             ${CMAKE_SOURCE_DIR}/tools/run-in-temp-home.sh
                             env QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none
                                 ${window_manager} $<TARGET_FILE:${name}>)
        elseif(LUMORA_XVFB_RUN)
            add_test(NAME ${name}
                     COMMAND sh -c "echo '${name} needs openbox (apt-get install openbox)' >&2; exit 1")
        else()
            # Fails rather than passing unseen: the test command installs the X server.
            add_test(NAME ${name}
                     COMMAND sh -c "echo '${name} needs xvfb-run (apt-get install xvfb xauth)' >&2; exit 1")
        endif()
        # xvfb-run -a picks the first display number without a lock file; two runs starting
        # together can pick the same one, and the first to finish takes the other's display
        # down with it. One X test at a time.
        set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK lumora_x_display)
    endforeach()
endfunction()
