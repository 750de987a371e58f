# Run by the test installed_package.build as `cmake -P`: installs the
# development package, moves it to another folder (what a packager's staging
# does, so nothing may name where it was installed), and builds the consumer
# project on it alone. Every step that fails ends the script with its reason.
#   BUILD_DIR, SOURCE_DIR     this repository's build and sources
#   STAGING, PREFIX           where the package is installed, and moved to
#   PACKAGE_DIR               the package's configuration, under the prefix
#   CONSUMER, CONSUMER_BUILD  the consumer project and its build folder
#   GENERATOR, COMPILER, LAUNCHER, BUILD_TYPE, JOBS  how this build builds
#   COMPILER_CACHE            a compiler cache of the consumer's own
cmake_minimum_required(VERSION 3.25)

# The script runs in a private home, which goes with it: a compiler cache kept
# there would be empty at every run, and the account's own is not ours to read.
set(ENV{CCACHE_DIR} "${COMPILER_CACHE}")

# A step's output is told only when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
endfunction()

# `text` as a regular expression that matches it alone.
function(regex_quoted out text)
  string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" quoted "${text}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# Every installed file that is text; the archives' debug information names the
# sources it was built from, as any library's does.
function(fail_when_installed_text_holds pattern why)
  file(GLOB_RECURSE files "${PREFIX}/*.cmake" "${PREFIX}/*.h")
  set(found)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${pattern}")
    if(lines)
      list(APPEND found "${file}: ${lines}")
    endif()
  endforeach()
  if(found)
    list(JOIN found "\n" found)
    message(FATAL_ERROR "${why}:\n${found}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGING}" "${PREFIX}" "${CONSUMER_BUILD}")
run("Installing the development package" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component development
    --prefix "${STAGING}")
file(RENAME "${STAGING}" "${PREFIX}")

regex_quoted(build "${BUILD_DIR}")
regex_quoted(sources "${SOURCE_DIR}")
regex_quoted(staging "${STAGING}")
fail_when_installed_text_holds("${build}|${sources}|${staging}"
                               "Installed files name the build, the sources or the install folder")
fail_when_installed_text_holds("^[ \t]*#[ \t]*include[ \t]+[\"<][^\">]*/Private/"
                               "Public headers include a library's Private/ headers, which are not installed")

set(launcher)
if(LAUNCHER)
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
run("Configuring the consumer project" "${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${CONSUMER_BUILD}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${COMPILER}" ${launcher} "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
file(STRINGS "${CONSUMER_BUILD}/CMakeCache.txt" found_in REGEX "^Tessivar_DIR:")
if(NOT found_in STREQUAL "Tessivar_DIR:PATH=${PREFIX}/${PACKAGE_DIR}")
  message(FATAL_ERROR "The consumer found a package other than the one installed: ${found_in}")
endif()
run("Building the consumer project" "${CMAKE_COMMAND}" --build "${CONSUMER_BUILD}" --parallel "${JOBS}")
