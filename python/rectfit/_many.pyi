# Private: the public names this module defines, and their types, are in __init__.pyi.
