// STUB: stack protection handler
