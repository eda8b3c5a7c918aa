# How the build is kept short on a machine of few cores.
#
# - The libraries compile as unity builds: their files are compiled in a few batches, so
#   the headers and the inline code they share are parsed and generated once a batch, not
#   once a file. A file whose file-local names clash with another's, or that must not see
#   another file's macros, is marked SKIP_UNITY_BUILD_INCLUSION.
# - The tests' own code is optimised less (-O1) and carries line tables only (-g1): the
#   program's code they test is the libraries', compiled as the program is; a failing test
#   still shows where it stopped. The debug information of full types is a quarter of a
#   test's compile time, the second pass of optimisation another third.
# - lld links when it is there: each test executable links the whole program statically,
#   and lld does that in half the time of the default linker.

option(QUORVEX_UNITY "Compile the libraries as unity builds" ON)
option(QUORVEX_LIGHT_TESTS "Compile the tests' own code with -O1 -g1" ON)

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUORVEX_HAVE_LLD)
if(QUORVEX_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Compiles target's files in batches of batch.
function(quorvex_unity target batch)
  if(QUORVEX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# Less optimisation and line tables only for a test target, in the build type that
# optimises and has debug information.
function(quorvex_test_debug target)
  if(QUORVEX_LIGHT_TESTS)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  endif()
endfunction()
