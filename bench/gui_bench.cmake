# gui_list_bench: Tovane.exe's main window (its own template and code) showing
# a million made-up entries that a worker appends to the session's store and
# announces as a scan does; prints the time to list them and to sort by each
# column. Windows build only; run under Wine by bench/rows_bench.sh.
set(win32_dir ${PROJECT_SOURCE_DIR}/src/win32)
add_executable(gui_list_bench ${CMAKE_CURRENT_LIST_DIR}/gui_list_bench.cpp ${win32_dir}/main_dialog_commands.cpp
               ${win32_dir}/update_button.cpp ${win32_dir}/tovane.rc)
target_link_libraries(gui_list_bench PRIVATE tovane_win32_ui tovane_commands tovane_update psapi)
target_link_options(gui_list_bench PRIVATE -municode)
tovane_strict(gui_list_bench)
