# Tovane.exe end to end under Wine: included by tests/CMakeLists.txt in the
# Windows build. The driver is a Windows program that works Tovane's window
# from outside; gui_e2e.sh runs both on an X server of its own.
add_executable(gui_driver ${CMAKE_CURRENT_LIST_DIR}/gui_driver.cpp)
target_link_libraries(gui_driver PRIVATE tovane_ui comctl32 shell32)
target_link_options(gui_driver PRIVATE -municode)
tovane_strict(gui_driver)

# The ports on real controls with a worker thread, and Tovane.exe's windows
# (its own templates and code) in both languages; needs a display, so
# gui_e2e.sh runs it on its X server.
set(win32_dir ${PROJECT_SOURCE_DIR}/src/win32)
add_executable(gui_ports_test ${CMAKE_CURRENT_LIST_DIR}/gui_ports_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_layout_test.cpp
               ${win32_dir}/main_dialog_commands.cpp ${win32_dir}/update_button.cpp ${win32_dir}/tovane.rc)
target_link_libraries(gui_ports_test PRIVATE tovane_win32_ui tovane_commands tovane_update GTest::gtest_main)
tovane_strict(gui_ports_test)

# The FAT and NTFS volumes of tests/fixtures/build_fixtures.sh: this build's
# own "volumes" fixture where it makes them, otherwise the native build's
# (its tests write them to build/fixtures: run those first).
set(TOVANE_NATIVE_FIXTURES ${PROJECT_SOURCE_DIR}/build/fixtures CACHE PATH
    "Fixture volumes made by the native build's tests (tests/fixtures/build_fixtures.sh)")

if(CMAKE_CROSSCOMPILING)
  if(TEST fixtures.build)
    set(gui_fixtures ${TOVANE_FIXTURE_DIR})
  else()
    set(gui_fixtures ${TOVANE_NATIVE_FIXTURES})
  endif()
  add_test(NAME gui.e2e
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/gui_e2e.sh $<TARGET_FILE:Tovane> $<TARGET_FILE:gui_driver>
            $<TARGET_FILE:gui_ports_test> ${gui_fixtures} ${CMAKE_BINARY_DIR}/gui-e2e)
  # Its own Wine prefix and X server; serial so that two GUI runs never
  # share the desktop.
  set_tests_properties(gui.e2e PROPERTIES TIMEOUT 1200 RUN_SERIAL TRUE)
  if(TEST fixtures.build)
    set_tests_properties(gui.e2e PROPERTIES FIXTURES_REQUIRED volumes)
  endif()
endif()
