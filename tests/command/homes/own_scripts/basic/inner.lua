print("the home's Lua file")
