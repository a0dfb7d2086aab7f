# Runs one Windows program under wine with a timeout, then ends the
# wineserver, which would otherwise outlive the run.
#   -DWINE= -DWINESERVER= -DWINE_HOME= -DWINEARCH= -DPROGRAM=
#   [-DTIMEOUT=seconds]
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 600)
endif()
file(MAKE_DIRECTORY "${WINE_HOME}")
set(ENV{HOME} "${WINE_HOME}")
set(ENV{WINEPREFIX} "${WINE_HOME}/prefix")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEARCH} "${WINEARCH}")
execute_process(COMMAND "${WINE}" ${PROGRAM}
  TIMEOUT ${TIMEOUT}
  RESULT_VARIABLE result)
execute_process(COMMAND "${WINESERVER}" -k TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} under wine: ${result}")
endif()
