// The object that carries the libraries' precompiled standard headers.
