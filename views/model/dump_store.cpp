// Dump store (to be completed).
