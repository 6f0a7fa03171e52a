# Warnings on everywhere; CI (which sets CI in the environment) refuses them, a build by hand only shows them.
add_compile_options(-Wall -Wextra)
if(NOT "$ENV{CI}" STREQUAL "")
    add_compile_options(-Werror)
endif()
