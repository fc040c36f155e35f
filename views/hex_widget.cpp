// Hex widget (to be completed).
