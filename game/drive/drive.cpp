// Drive components live beside this file.
