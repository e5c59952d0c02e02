// STUB: raising a non-continuable exception
