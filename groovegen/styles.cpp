namespace tarvelo::groovegen {}
