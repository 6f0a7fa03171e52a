// Prints the sizes in which the instrument's board differs from a 64-bit host.
#include <cstdio>
#include <ctime>

int main()
{
    std::printf("pointer %zu, long %zu, time_t %zu, size_t %zu bytes\n", sizeof(void*), sizeof(long), sizeof(std::time_t),
                sizeof(std::size_t));
    return 0;
}
