// About box (to be completed).
