"""psse from Python: the simulator's configuration and runs (the extension module is merged in later)."""
