# Runs one scenario script against the built game from a fresh data directory, so every run starts
# from an empty store as a first launch does.
#   cmake -DEXE=... -DSCRIPT=... -DDATA=... [-DEXTRA=--autopilot] [-DSERVICES=settings.json] -P run_scenario.cmake
file(REMOVE_RECURSE "${DATA}")
if(SERVICES)
  configure_file("${SERVICES}" "${DATA}/services.json" COPYONLY)
endif()
set(ENV{SDL_AUDIODRIVER} dummy)
separate_arguments(extra UNIX_COMMAND "${EXTRA}")
execute_process(COMMAND "${EXE}" --headless --script "${SCRIPT}" --data-dir "${DATA}" --log-level warning ${extra}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvane-rail ended with status ${status}")
endif()
