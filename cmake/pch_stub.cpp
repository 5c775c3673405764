// Carries the precompiled header that the project's targets reuse.
