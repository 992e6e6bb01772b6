# gui_list_bench: Tovane.exe's main window (its own template and code) fed a
# million made-up rows through its list port as a scan feeds them; prints the
# time to list them and to sort by each column. Windows build only; run under
# Wine by bench/rows_bench.sh.
set(bench_dir ${CMAKE_CURRENT_LIST_DIR})
set(win32_dir ${PROJECT_SOURCE_DIR}/src/win32)
add_library(tovane_synthetic_rows STATIC ${bench_dir}/synthetic_rows.cpp)
target_link_libraries(tovane_synthetic_rows PUBLIC tovane_rows)
tovane_strict(tovane_synthetic_rows)
add_executable(gui_list_bench ${bench_dir}/gui_list_bench.cpp ${win32_dir}/main_dialog_commands.cpp
               ${win32_dir}/update_button.cpp ${win32_dir}/tovane.rc)
target_link_libraries(gui_list_bench PRIVATE tovane_synthetic_rows tovane_win32_ui tovane_commands tovane_update psapi)
target_link_options(gui_list_bench PRIVATE -municode)
tovane_strict(gui_list_bench)
