// What the benchmarks' SDL2 peers share: SDL2's renderer on OpenGL, batched,
// as a game made with it would ask for it, and the game's blending in SDL2's
// terms.
#pragma once

#include <SDL.h>

// Asks SDL2 for its OpenGL renderer, batching its draws; before the
// renderer is created.
inline void ask_for_batched_gl_renderer() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
}

// A borderless window at the screen's top left with SDL2's batched OpenGL
// renderer on it, scaling to the nearest pixel; null when either cannot be
// made (the window, if made, is left in window for its owner to destroy).
inline SDL_Renderer* borderless_gl_renderer(const char* title, int width, int height,
                                            SDL_Window*& window) {
    ask_for_batched_gl_renderer();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window =
        SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) return nullptr;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

// Sprites over a target: colour by the source alpha, the alphas adding up
// in the target.
inline SDL_BlendMode sprite_blend_mode() {
    return SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

// A target, premultiplied, over the window.
inline SDL_BlendMode composite_blend_mode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}
