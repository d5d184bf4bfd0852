-- The HOMFLY-PT polynomial of the current link on one line.
ktools.homfly("oneline")
