-- The HOMFLY-PT polynomial of the current link, in plain form.
ktools.homfly("reset")
