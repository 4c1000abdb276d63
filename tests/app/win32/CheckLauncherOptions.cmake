# The Windows Velmarin.exe's command line under Wine: what it prints on the standard handles it
# inherited (it has no console of its own) and its exit statuses.
#   cmake -DWINE=<loader> -DLAUNCHER=<Velmarin.exe> -DVERSION=<x.y.z> -P CheckLauncherOptions.cmake
cmake_minimum_required(VERSION 3.25)

function(expect_run expected_status out_regex err_regex)
  execute_process(COMMAND ${WINE} ${LAUNCHER} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL expected_status OR NOT out MATCHES "${out_regex}"
     OR NOT err MATCHES "${err_regex}")
    message(FATAL_ERROR "Velmarin.exe ${ARGN}: status ${status} (expected ${expected_status})\n"
                        "standard output:\n${out}\nstandard error:\n${err}")
  endif()
endfunction()

string(REPLACE "." "\\." version_regex "${VERSION}")
expect_run(0 "^Velmarin Launcher ${version_regex}\n$" "^$" --version)
expect_run(0 "^Usage: Velmarin\\.exe \\[--unattended\\].*--version +show the launcher's version\n$"
           "^$" --help)
expect_run(64 "^$" "^Velmarin\\.exe: unknown option '--window'\nUsage: " --window)
# Without an option the launcher opens its window, or (outside an install) the box about the
# missing data folder, which waits for a click; Win32frmMainTest covers the window.
