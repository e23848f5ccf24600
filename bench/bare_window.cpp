// A bare SDL2 window for the start-up benchmark to measure against: the window the program
// opens (its size from QW_WINDOW), filled once with the paper colour and presented, a "frame"
// line on standard error, then nothing until it is asked to end.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main() {
    int width = 1280;
    int height = 800;
    if (const char* window = std::getenv("QW_WINDOW"))
        (void)std::sscanf(window, "%dx%d", &width, &height);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_SHOWN);
    if (window == nullptr) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 250, 248, 242));
    SDL_UpdateWindowSurface(window);
    std::fprintf(stderr, "frame 0ms\n");
    for (SDL_Event event; SDL_WaitEvent(&event) != 0;)
        if (event.type == SDL_QUIT) break;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
