-- The HOMFLY-PT polynomial of the current link, in Mathematica form.
ktools.homfly("mathematica")
