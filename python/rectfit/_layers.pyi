# Private: the public names this module defines, and their types, are in __init__.pyi.
DEGREES_CODE: str
DEGREES_MESSAGE: str
INVALID_CODE: str
