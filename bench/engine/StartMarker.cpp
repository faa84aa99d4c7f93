// An action that starts at once: it creates the file named by its argument.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1)
        close(open(argv[1], O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return 0;
}
