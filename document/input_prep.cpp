// Input preparation (to be completed).
