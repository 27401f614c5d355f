# Writes korvane's man page with help2man: its --help and --version, and a COMMANDS section with
# the --help of each of its commands. Run with -DKORVANE=<program> -DHELP2MAN=<help2man>
# -DOUT=<page.1.gz>.
execute_process(COMMAND "${KORVANE}" --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "Commands:\n(.*)\n\n" listing "${usage}")
string(REGEX MATCHALL "\n  ([a-z][a-z0-9]*)" names "\n${CMAKE_MATCH_1}")
set(include "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND "${KORVANE}" ${name} --help OUTPUT_VARIABLE help
    COMMAND_ERROR_IS_FATAL ANY)
  # roff: a leading dot or quote would be a request; backslashes are escapes.
  string(REPLACE "\\" "\\\\" help "${help}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "\n${help}")
  string(APPEND include ".SS ${name}\n.nf\n${help}\n.fi\n")
endforeach()
get_filename_component(dir "${OUT}" DIRECTORY)
set(h2m "${dir}/korvane.h2m")
set(page "${dir}/korvane.1")
file(WRITE "${h2m}" "${include}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 "${HELP2MAN}" --locale=C.UTF-8 --no-info --no-discard-stderr --section=1
          "--name=command-line companion of Korvane Pro" --include=${h2m} --output=${page}
          "${KORVANE}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
