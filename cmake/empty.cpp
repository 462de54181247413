// Placeholder translation unit for an otherwise empty static library.
